// The fake's controls: what each would show, kept as data.
#include <algorithm>
#include <tuple>

#include "platform/fake/fake_state.h"

namespace mirelight::platform::fake {

namespace {

// The bytes ValidUtf8 puts in place of each byte that begins no well-formed sequence.
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at `text` (of `left` bytes), or 0.
std::size_t SequenceLength(const unsigned char* text, std::size_t left) {
  const unsigned char lead = text[0];
  if (lead < 0x80) return 1;
  // Continuation bytes (0x80 to 0xBF) and the leads 0xC0 and 0xC1, which can only begin overlong
  // two-byte forms, get length 0 and so are refused.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // The length check keeps the loop below from reading past the string's end when a sequence is
  // cut short.
  if (length == 0 || lead > 0xF4 || length > left) return 0;
  // Keeps only the lead's payload bits: for length 3 the mask is 0x7F >> 3 = 0x0F, so lead 0xE2
  // gives 0x02.
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (text[i] & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond U+10FFFF.
  const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // The table is indexed by length: a three-byte form decoding below 0x800 could have been written
  // shorter and is refused.
  if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

// `text` with every byte that starts no well-formed sequence replaced by
// U+FFFD, as a label shows it.
std::string ValidUtf8(const char* text) {
  std::string valid;
  // A null text gives an empty label.
  if (text == nullptr) return valid;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t left = std::char_traits<char>::length(text);
  while (left > 0) {
    const std::size_t length = SequenceLength(bytes, left);
    if (length == 0) {
      valid += kReplacementCharacter;
    } else {
      valid.append(reinterpret_cast<const char*>(bytes), length);
    }
    // A refused byte still moves the scan by one, so each stray byte becomes its own replacement:
    // the bytes 'A', 0xC3 at the end give "A" and then one replacement, because length 2 exceeds
    // the one byte left.
    const std::size_t step = std::max<std::size_t>(length, 1);
    bytes += step;
    left -= step;
  }
  return valid;
}

// Replaces whatever control already has this number, of any kind. Fails without storing anything
// when the layer is not running or the window is absent, since FindWindow answers null in both
// cases.
bool Put(std::int32_t window, std::int32_t control, ControlState state) {
  Locked fake;
  FakeWindow* record = FindWindow(*fake, window);
  if (record == nullptr) return false;
  record->controls[control] = std::move(state);
  NoteChange(*fake);
  return true;
}

// Sets only the kind and the box; text, range and pixels keep their defaults.
ControlState Box(ControlKind kind, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) {
  ControlState box;
  box.kind = kind;
  std::tie(box.x, box.y, box.width, box.height) = std::tie(x, y, width, height);
  return box;
}

}  // namespace

// Returns a copy, so callers read it after the lock is released.
std::optional<ControlState> Control(std::int32_t window, std::int32_t control) {
  Locked state;
  const FakeWindow* record = FindWindow(*state, window);
  if (record == nullptr) return std::nullopt;
  const auto it = record->controls.find(control);
  if (it == record->controls.end()) return std::nullopt;
  return it->second;
}

}  // namespace mirelight::platform::fake

namespace mirelight::platform {

using namespace fake;

bool CreateTextLabel(std::int32_t window, std::int32_t control, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, const char* text) {
  ControlState label = Box(ControlKind::kTextLabel, x, y, width, height);
  label.text = ValidUtf8(text);
  return Put(window, control, std::move(label));
}

bool CreateProgressBar(std::int32_t window, std::int32_t control, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height, std::int32_t minimum,
                       std::int32_t maximum) {
  // An empty or inverted range is refused before anything is stored, so an existing control under
  // this number stays as it was.
  if (maximum <= minimum) return false;
  ControlState bar = Box(ControlKind::kProgressBar, x, y, width, height);
  bar.minimum = minimum;
  bar.maximum = maximum;
  bar.position = minimum;
  return Put(window, control, std::move(bar));
}

void SetProgressPosition(std::int32_t window, std::int32_t control, std::int32_t position) {
  Locked state;
  FakeWindow* record = FindWindow(*state, window);
  if (record == nullptr) return;
  const auto it = record->controls.find(control);
  if (it == record->controls.end() || it->second.kind != ControlKind::kProgressBar) return;
  ControlState& bar = it->second;
  // With a range of 0 to 100, a position of 150 becomes 100.
  position = std::clamp(position, bar.minimum, bar.maximum);
  // An unchanged position notes no change, so threads waiting for a change are not woken.
  if (position == bar.position) return;
  bar.position = position;
  NoteChange(*state);
}

bool CreateImageControl(std::int32_t window, std::int32_t control, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height, ImageHandle bitmap) {
  // The copy is taken on the caller's thread, the one that may use the store.
  ControlState image = Box(ControlKind::kImage, x, y, width, height);
  // Without a usable bitmap the control is still stored, as a 0 x 0 image with no pixels.
  if (bitmap != nullptr && bitmap->width > 0 && bitmap->height > 0 && bitmap->bits != nullptr) {
    image.image_width = bitmap->width;
    image.image_height = bitmap->height;
    // The cast comes before the multiplication so that the product is computed in size_t, not
    // int32.
    image.pixels.resize(static_cast<std::size_t>(bitmap->width) * bitmap->height);
    ReadBitmapPixels(*bitmap, image.pixels.data(), static_cast<std::int64_t>(image.pixels.size()));
    // The top byte is cleared whatever the read left there, which keeps every stored pixel in the
    // 0x00RRGGBB form.
    for (Pixel& pixel : image.pixels) pixel &= 0x00FFFFFFu;
  }
  return Put(window, control, std::move(image));
}

bool ControlExists(std::int32_t window, std::int32_t control) {
  return Control(window, control).has_value();
}

std::int32_t ProgressPosition(std::int32_t window, std::int32_t control) {
  const std::optional<ControlState> bar = Control(window, control);
  // A control of another kind answers 0, just as a missing one does.
  return bar && bar->kind == ControlKind::kProgressBar ? bar->position : 0;
}

std::string LabelText(std::int32_t window, std::int32_t control) {
  const std::optional<ControlState> label = Control(window, control);
  // A control of another kind answers an empty string.
  return label && label->kind == ControlKind::kTextLabel ? label->text : std::string();
}

}  // namespace mirelight::platform
