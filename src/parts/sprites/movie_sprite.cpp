#include "parts/sprites/movie_sprite.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "cg/sprites/sprite.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "foundation/told_lines.h"
#include "foundation/named_path.h"
#include "graphics/surface_factory.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"
#include "sound/sound_data.h"
#include "sound/sound_engine.h"
#include "video/riri_engine_sound.h"
#include "video/riri_player.h"

namespace partsengine {

namespace {

enum class EMovieText {
    PlayerFailed,
    SpriteFailed,
    FillFailed,
    CreatedKey,
    FileKey,
    SoundIDKey,
    SoundGroupKey,
    ColourKey,
    PositionKey,
    Count
};

const std::string& MovieText(EMovieText id) {
    static const char* const utf8[] = {
        "【影片组件】プレイヤーの作成に失敗しました。",
        "【影片组件】スプライトの作成に失敗しました。",
        "【影片组件】スプライトの塗りつぶしに失敗しました。",
        "作成フラグ",
        "文件名",
        "声音ＩＤ",
        "声音グループ",
        "色",
        "播放时间",
    };
    static_assert(std::size(utf8) == size_t(EMovieText::Count));
    static const CGameTexts<size_t(EMovieText::Count)> texts(utf8);
    return texts[size_t(id)];
}

// The line for a movie a part did not get, told once a name until the name
// opens: a script sets its part's movie again at every frame while it is not
// playing, and a missing or refused movie wrote the line at every frame.
common::CToldLines& UnopenedMovies() {
    static common::CToldLines told;
    return told;
}

}  // namespace

void ForgetUnopenedMovies() { UnopenedMovies().Clear(); }

namespace {

// The sprite shader's switch that turns the player's packed luma and chroma
// into colours.
constexpr uint8_t kPackedYuvShader = 1;

// A player's decoding thread with its stack, and the decoder's own state.
constexpr int64_t kMoviePlayerBaseCharge = int64_t{1} << 20;

// What a movie part makes once its player runs: the frame slots the decoder
// fills as it reads ahead, the two frame surfaces with a texture each, the
// sound image the player's channel takes beside the decoder's copy, what
// the channel's decoder makes once the sound plays (an Ogg's codebooks: a
// few hundred bytes of sound may state 64 MiB of them), and the thread. A
// record of a few dozen bytes names the movie, and each part opens a player
// of its own, so a saved state or a template is charged this before the
// player starts.
int64_t MoviePlayerCharge(const riri::CRiriPlayer& player) {
    const int32_t width = std::max(player.GetWidth(), 0), height = std::max(player.GetHeight(), 0);
    const std::vector<uint8_t>& sound = player.Decoder().SoundImage();
    return kMoviePlayerBaseCharge + riri::RiriFrameSlotBytes(width, height) + int64_t(width) * height * 4 * 4 +
           int64_t(sound.size()) * 2 +
           int64_t(murrin::SoundDecoderBytes(sound.data(), static_cast<uint32_t>(sound.size())));
}

}  // namespace

CMovieSprite::CMovieSprite() = default;

CMovieSprite::~CMovieSprite() { (void)ReleaseMovie(); }

// ---- the sprite operations

void CMovieSprite::Draw(SDrawState& state) {
    if (m_surface.sprite) m_surface.Draw(state);
}

void CMovieSprite::SetMipmap(bool on) {
    if (m_surface.sprite) m_surface.sprite->SetMipMap(on ? 1 : 0);
}

bool CMovieSprite::HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) {
    SDrawState placed = state;
    Draw(placed);
    return m_surface.HitTest(x, y, pixelTest);
}

int32_t CMovieSprite::GetWidth() { return m_player ? m_player->GetWidth() : 0; }
int32_t CMovieSprite::GetHeight() { return m_player ? m_player->GetHeight() : 0; }

void CMovieSprite::SuspendTexture() { m_surface.SuspendTexture(); }

void CMovieSprite::ResumeTexture() { m_surface.ResumeTexture(); }

void CMovieSprite::StartLoad(bool suspended) {
    if (suspended)
        SuspendTexture();
    else
        ResumeTexture();
}

void CMovieSprite::CollectSprites(std::vector<dalvet::CSprite*>& list) { list.push_back(m_surface.sprite.get()); }

// ---- the movie

bool CMovieSprite::Fail(int32_t text) {
    WriteLogString(MovieText(EMovieText(text)));
    (void)ReleaseMovie();
    return false;
}

bool CMovieSprite::CreateFrameSurfaces() {
    const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (!factory.IsValid()) return false;
    const int32_t w = m_player->GetWidth(), h = m_player->GetHeight();
    m_frameA = common::CInterfacePtr<ISurface>(factory->CreatePixelSurface(w, h, 32));
    m_frameB = common::CInterfacePtr<ISurface>(factory->CreatePixelSurface(w, h, 32));
    if (!m_frameA.IsValid() || !m_frameB.IsValid()) return false;
    m_surface.SetSurface(m_frameA.Get());
    return true;
}

namespace {

// The shader reads the frame surfaces as the player packs them, luma in the
// first byte and the two chroma values in the next (studio range), so the
// background colour is filled in that form to show as the colour it is.
void PackedBackground(int32_t r, int32_t g, int32_t b, int32_t& y, int32_t& cb, int32_t& cr) {
    const double red = std::clamp(r, 0, 255), green = std::clamp(g, 0, 255), blue = std::clamp(b, 0, 255);
    y = int32_t(std::lround(16.0 + (65.481 * red + 128.553 * green + 24.966 * blue) / 255.0));
    cb = int32_t(std::lround(128.0 + (-37.797 * red - 74.203 * green + 112.0 * blue) / 255.0));
    cr = int32_t(std::lround(128.0 + (112.0 * red - 93.786 * green - 18.214 * blue) / 255.0));
}

}  // namespace

// Straight into the installed frame surface: the copy a shared surface gets
// before a write would end the alternation of the two.
bool CMovieSprite::FillBackground() {
    const common::CInterfacePtr<ISurface> shown = m_surface.GetSurface();
    if (!shown.IsValid() || !m_surface.AcquireGraph()) return false;
    int32_t y = 0, cb = 0, cr = 0;
    PackedBackground(m_r, m_g, m_b, y, cb, cr);
    m_surface.GraphFillRect(shown.Get(), 0, 0, shown->GetWidth(), shown->GetHeight(), y, cb, cr);
    return true;
}

bool CMovieSprite::Open(const std::string& file, int32_t soundID, int32_t soundGroup, int32_t r, int32_t g,
                        int32_t b) {
    return OpenCharged(file, soundID, soundGroup, r, g, b, false);
}

bool CMovieSprite::OpenCharged(const std::string& file, int32_t soundID, int32_t soundGroup, int32_t r, int32_t g,
                               int32_t b, bool charged) {
    if (m_player && file == m_file) {
        (void)m_player->SetPosition(0);
    } else {
        m_player.reset();
        m_sound = std::make_unique<riri::CRiriEngineSound>(murrin::GetSoundEngine());
        m_player = std::make_unique<riri::CRiriPlayer>(m_sound.get());
        std::string path;
        if (!filesystem::CheckNamedPath(file, filesystem::ENamedPathForm::Any, path) ||
            !m_player->Open(path, soundID, soundGroup)) {
            if (UnopenedMovies().First(file, MovieText(EMovieText::PlayerFailed)))
                return Fail(int32_t(EMovieText::PlayerFailed));
            (void)ReleaseMovie();
            return false;
        }
        if (const int64_t charge = MoviePlayerCharge(*m_player); charged && !ChargeState(charge)) {
            WriteLogLine(common::Format(messages::Text(messages::Id::PartsMovieMakesTooMuch), file.c_str(),
                                        common::KiBForLog(uint64_t(charge))));
            (void)ReleaseMovie();
            return false;
        }
        if (!CreateFrameSurfaces()) return Fail(int32_t(EMovieText::SpriteFailed));
        m_file = file;
        UnopenedMovies().Forget(file);
    }
    m_r = r;
    m_g = g;
    m_b = b;
    if (!FillBackground()) return Fail(int32_t(EMovieText::FillFailed));
    m_surface.sprite->SetShaderOption(kPackedYuvShader);
    m_soundID = soundID;
    m_soundGroup = soundGroup;
    return true;
}

bool CMovieSprite::ReleaseMovie() {
    m_player.reset();
    m_sound.reset();
    m_frameA.Reset();
    m_frameB.Reset();
    m_file.clear();
    m_surface.Release();
    m_soundID = m_soundGroup = 0;
    m_r = m_g = m_b = 0;
    return true;
}

void CMovieSprite::UpdateFrame() {
    if (!m_player) return;
    const common::CInterfacePtr<ISurface> shown = m_surface.GetSurface();
    common::CInterfacePtr<ISurface>& back = shown.Get() == m_frameA.Get() ? m_frameB : m_frameA;
    // The picture is decoded in place only into a surface this sprite alone
    // holds: a copy of the sprite the snapshot keeps for a transition, or a
    // texture cached under the surface's address, still shows the picture
    // it was made from. Such a surface is left to them, and the frame goes
    // to a new one (during a transition, one a frame at most).
    if (back.IsValid()) {
        const int32_t holders = back->AddRef() - 1;
        back->Release();
        const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
        if (holders != 1 && factory.IsValid())
            if (common::CInterfacePtr<ISurface> fresh(factory->CreatePixelSurface(back->GetWidth(), back->GetHeight(), 32));
                fresh.IsValid())
                back = std::move(fresh);
    }
    m_surface.SetSurface(back.Get());
    if (!m_player->UpdateSurface(back.Get())) (void)FillBackground();
}

int32_t CMovieSprite::GetLength() const { return m_player ? m_player->GetLength() : 0; }

int32_t CMovieSprite::SavedPosition() const {
    if (!m_player || m_player->IsEnd()) return -1;
    return m_player->GetPosition();
}

bool CMovieSprite::StartAt(int32_t position) {
    if (!m_player) return false;
    if (position >= 0) return m_player->Play(position);
    return m_player->Play(0) && m_player->SetPosition(m_player->GetLength());
}

// ---- records

bool CMovieSprite::Save(fileimage::CFileImageMaker& maker) {
    // The writer counts what loading the record will charge.
    if (IsStateCharging() && m_player) (void)ChargeState(MoviePlayerCharge(*m_player));
    maker.WriteUInt8(m_surface.sprite ? 1 : 0);
    maker.WriteString(m_file);
    maker.WriteInt32(m_soundID);
    maker.WriteInt32(m_soundGroup);
    maker.WriteInt32(m_r);
    maker.WriteInt32(m_g);
    maker.WriteInt32(m_b);
    maker.WriteInt32(SavedPosition());
    return true;
}

bool CMovieSprite::Load(int32_t, fileimage::CFileImageAnalyser& reader, bool suspended) {
    (void)ReleaseMovie();
    StartLoad(suspended);
    uint8_t created = 0;
    std::string file;
    int32_t soundID = 0, soundGroup = 0, r = 0, g = 0, b = 0, position = 0;
    if (!reader.ReadUInt8(created) || !reader.ReadString(file) || !reader.ReadInt32(soundID) ||
        !reader.ReadInt32(soundGroup) || !reader.ReadInt32(r) || !reader.ReadInt32(g) || !reader.ReadInt32(b) ||
        !reader.ReadInt32(position))
        return false;
    if (created == 1) {
        if (!OpenCharged(file, soundID, soundGroup, r, g, b, true)) return false;
        if (!StartAt(position)) return false;
    }
    m_dirty = true;
    return true;
}

bool CMovieSprite::DumpText(const std::string& prefix, std::string& out) {
    const SDumpWriter writer{&prefix, &out};
    writer.WriteLine(MovieText(EMovieText::CreatedKey) + common::Format(" = %d", m_surface.sprite ? 1 : 0));
    writer.WriteLine(MovieText(EMovieText::FileKey) + " = \"" + EscapeDumpText(m_file) + "\"");
    writer.WriteLine(MovieText(EMovieText::SoundIDKey) + common::Format(" = %d", m_soundID));
    writer.WriteLine(MovieText(EMovieText::SoundGroupKey) + common::Format(" = %d", m_soundGroup));
    writer.WriteLine(MovieText(EMovieText::ColourKey) + common::Format(" = [%d, %d, %d]", m_r, m_g, m_b));
    writer.WriteLine(MovieText(EMovieText::PositionKey) + common::Format(" = %d", SavedPosition()));
    return true;
}

bool CMovieSprite::LoadEX(int32_t, const common::CEXTreeReader& tree, bool suspended) {
    (void)ReleaseMovie();
    StartLoad(suspended);
    const int created = tree.GetInt(MovieText(EMovieText::CreatedKey).c_str(), 0);
    const std::string file = tree.GetString(MovieText(EMovieText::FileKey).c_str(), std::string());
    const int32_t soundID = tree.GetInt(MovieText(EMovieText::SoundIDKey).c_str(), 0);
    const int32_t soundGroup = tree.GetInt(MovieText(EMovieText::SoundGroupKey).c_str(), 0);
    const common::CEXArrayReader colour(tree.GetArray(MovieText(EMovieText::ColourKey).c_str()));
    const int32_t position = tree.GetInt(MovieText(EMovieText::PositionKey).c_str(), 0);
    // A script's build of a template charges the player as a saved state's
    // load does; past its share the template's build is refused.
    if (created == 1 && OpenCharged(file, soundID, soundGroup, colour.GetInt(0, 0), colour.GetInt(1, 0),
                                    colour.GetInt(2, 0), IsTemplateBuildCharging()))
        (void)StartAt(position);
    m_dirty = true;
    return true;
}

}  // namespace partsengine
