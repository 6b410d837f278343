// The rasteriser as the sprite surface's shape operations reach it.
#include "parts/construction/rasteriser.h"

namespace partsengine::rasteriser {

namespace {

// Each override passes its arguments to the free function of the same name and returns that
// function's result unchanged; the object itself holds no data. The rasteriser:: prefix is needed,
// since a bare name would find the member first and the call would recurse without end.
class CShapeRasteriser final : public IShapeRasteriser {
public:
    bool DrawLine(const SLineParams& params, int32_t mode, SPointD p0, SPointD p1) override {
        return rasteriser::DrawLine(params, mode, p0, p1);
    }
    bool DrawLineCoverage(const SLineParams& params, SPointD p0, SPointD p1) override {
        return rasteriser::DrawLineCoverage(params, p0, p1);
    }
    bool DrawPolyline(const SPolylineParams& params, int32_t mode, const CPointList& list) override {
        return rasteriser::DrawPolyline(params, mode, list);
    }
    // The state goes through by non-const reference, as do DrawArc's parameters, RasterizeArc's
    // state and FillPie's record, so a caller must not count on its own object being unchanged
    // afterwards.
    bool FillPolygon(SPolygonRasterState& state, const PixelCallback& callback) override {
        return rasteriser::FillPolygon(state, callback);
    }
    bool DrawCircleOutline(const SCircleOutlineParams& params, const PixelCallback& callback) override {
        return rasteriser::DrawCircleOutline(params, callback);
    }
    bool DrawEllipseOutline(const SEllipseOutlineParams& params, const PixelCallback& callback) override {
        return rasteriser::DrawEllipseOutline(params, callback);
    }
    bool FillCircle(const SCircleFillParams& params, const PixelCallback& callback) override {
        return rasteriser::FillCircle(params, callback);
    }
    bool FillEllipse(const SEllipseFillParams& params, const PixelCallback& callback) override {
        return rasteriser::FillEllipse(params, callback);
    }
    bool DrawArc(SArcParams& params, int32_t mode) override { return rasteriser::DrawArc(params, mode); }
    bool RasterizeArc(const SArcParams& params, int32_t mode, SArcState& state) override {
        return rasteriser::RasterizeArc(params, mode, state);
    }
    bool FillPie(SPieRasterState& record, const PixelCallback& callback) override {
        return rasteriser::FillPie(record, callback);
    }
};

}  // namespace

void RegisterShapeRasteriser() {
    // A function-local static outlives the call, so the pointer handed over stays valid until
    // static objects are destroyed at exit. A second call hands over the same object.
    static CShapeRasteriser instance;
    SetShapeRasteriser(&instance);
}

}  // namespace partsengine::rasteriser
