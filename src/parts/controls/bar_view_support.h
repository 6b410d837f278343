// What the slider bar and the scroll bar views share: the cursor in view
// pixels, the size links that let another component's size stand in for an
// amount, the owner's settings their children copy, the pictures of an
// element's state from a flat or a CG, and the key code of a key event.
#pragma once

#include <cstdint>
#include <string>

namespace partsengine {

class CEventSubject;
class CGUIComponent;
class CGUIPartsView;
class CPartsListMap;
class IEventArgs;
class IEventSender;
struct SPartsContext;
enum class EPlainCGRoutine : int32_t;

// The cursor in view pixels (window pixels over the window scale,
// truncated); false, with x and y untouched, while the input engine gives
// no position.
bool GetCursorViewPos(int32_t& x, int32_t& y);

// The linked component's height (vertical) or width in its current state;
// the stored amount for link 0 or a number that names no component.
int32_t GetSizeLinkedValue(CPartsListMap* map, int32_t link, int32_t stored, bool vertical);

// Mip-mapping, the cursor-over sound, the cursor pass-through and the swipe
// setting of the owner, onto a child.
void CopyOwnerSettings(const CGUIComponent& owner, CGUIComponent& child);

// The state shows the flat, else the CG of those names; false when neither
// exists (the state is left as it was).
bool ShowNamedPicture(const SPartsContext* context, CGUIPartsView& view, const std::string& flatName,
                      const std::string& cgName, int32_t state);

// The size along the axis of the flat, else the CG, of those names; false
// when neither exists. A CG whose size cannot be read gives 0.
bool GetNamedPictureLength(const SPartsContext* context, const std::string& flatName, const std::string& cgName,
                           bool vertical, int32_t& length);

// The key of a key event; 0 for an event without parameters.
int32_t KeyCodeOf(const IEventArgs& args);

// The picture name of a state of a bar: the disabled one, else the state's
// ("／通常", "／オン", "／下降"); other states leave the name as it is.
std::string StatePartName(const std::string& name, int32_t state, bool disabled);

// Length along the axis and width across it, grown by the view's growth
// (saturating); true when either changed.
bool GrowBar(int32_t& length, int32_t& width, bool vertical, int32_t growWidth, int32_t growHeight);

// The bar's picture of a state, w by h, from the plain painter in grey;
// nothing is drawn below a pixel.
void PaintPlainBar(CGUIPartsView& view, EPlainCGRoutine routine, int32_t grey, int32_t w, int32_t h, int32_t state);

// The track (a prepared parts child) shows the flat, else the CG, of those
// names, else a light grey fill of w by h; it takes clicks either way.
void BuildTrack(const SPartsContext* context, CGUIComponent& track, const std::string& flatName,
                const std::string& cgName, int32_t w, int32_t h);

// Whether the event came from the bar or the track.
bool FromBarOrTrack(const IEventSender* sender, CGUIComponent& bar, CGUIComponent& track);

// Scroll raised on the subject when the position or rate differs from the
// last reported, which then take their values.
void ReportScroll(CEventSubject& subject, int32_t position, float rate, int32_t range, int32_t& reportedPosition,
                  float& reportedRate);

// ---- dragging a bar along its track. The travel is the track's length
// less the bar's, over which the rate runs from 0 to 1.
// Holding shows the bar pressed and locks its state until released.
void HoldBar(CGUIComponent& bar, bool hold);
// The cursor's view coordinate along the bar; 0 without a cursor.
int32_t CursorAlong(bool vertical);
// The rate that centres the bar on the press.
float JumpRate(int32_t press, const CGUIComponent& track, bool vertical, int32_t barLength, int32_t travel);
// The rate the cursor has dragged the bar to since the press.
float DragRate(int32_t cursor, int32_t press, int32_t travel, float pressRate);

}  // namespace partsengine
