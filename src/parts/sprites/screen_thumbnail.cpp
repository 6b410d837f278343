/*
 * Captures the scene into one surface, stretches it bilinearly into a second, pixel-only surface
 * and passes that to the QNT writer. Each step is checked before the next, and a failure once the
 * graph is known to exist ends in ThumbnailFailed, which logs the path and supplies the caller's
 * false.
 */
#include "parts/sprites/screen_thumbnail.h"

#include <algorithm>

#include "cg/graph/graph.h"
#include "cg/sprites/sprite_engine.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/usernotice.h"
#include "parts/core/parts_host.h"
#include "parts/sprites/parts_sprite_texts.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

bool ThumbnailFailed(const char* path) {
    WriteLogLine(common::Format(SpriteText(ESpriteText::ThumbnailFailed), path ? path : ""));
    return false;
}

}  // namespace

bool SaveScreenThumbnail(const char* path, int32_t width) {
    width = std::max(width, 1);
    const common::CInterfacePtr<IGraph> graph = graph::GetGraph();
    if (!graph.IsValid()) return usernotice::Error(SpriteText(ESpriteText::GraphInitFailed));
    // The aspect is the picture's, whatever size the window shows it at.
    const common::CSize picture = GetViewSize();
    if (picture.width < 1 || picture.height < 1) return ThumbnailFailed(path);
    CSpriteSurface capture;
    if (!capture.CaptureScreen()) return ThumbnailFailed(path);
    // Multiplied in 64 bits before dividing: an 800 x 600 picture at width 200 gives 600 * 200 /
    // 800 = 150.
    const int64_t height = std::max<int64_t>(1, int64_t(picture.height) * width / picture.width);
    CSpriteSurface thumbnail;
    if (height > INT32_MAX || !thumbnail.CreatePixelOnlySurface(width, int32_t(height))) return ThumbnailFailed(path);
    const common::CInterfacePtr<ISurface> source = capture.GetSurface();
    const common::CInterfacePtr<ISurface> target = thumbnail.GetWritableSurface();
    if (!source.IsValid() || !target.IsValid()) return ThumbnailFailed(path);
    // The source rectangle is the captured surface's own size, which need not equal the view size
    // that gave the aspect.
    graph->BilinearStretchPixel(target.Get(), 0.0f, 0.0f, float(width), float(height), source.Get(), 0.0f, 0.0f,
                                float(source->GetWidth()), float(source->GetHeight()));
    if (!dalvet::SaveSurfaceQNT(path, target.Get())) return ThumbnailFailed(path);
    return true;
}

}  // namespace partsengine
