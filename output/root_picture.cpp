#include "output/root_picture.h"

#include <xcb/xcb.h>

#include <QCryptographicHash>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace morvi {
namespace {

struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> Own(Reply* reply) {
  return Owned<Reply>(reply, &std::free);
}

xcb_screen_t* ScreenNumber(xcb_connection_t* c, int number) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it))
    if (i == number) return it.data;
  return nullptr;
}

// The pixmap the root window's property `name` holds, as the setters write it.
std::optional<xcb_pixmap_t> PixmapProperty(xcb_connection_t* c, xcb_window_t root,
                                           std::string_view name) {
  const auto atom = Own(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return std::nullopt;
  const auto value = Own(xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_PIXMAP, 0, 1), nullptr));
  if (!value || value->format != 32 || xcb_get_property_value_length(value.get()) != 4)
    return std::nullopt;
  return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(value.get()));
}

// The pixels in bands of rows, so that a picture over many monitors is never held whole;
// the planes beyond the depth are masked, since what they hold is not shown.
bool HashPixels(xcb_connection_t* c, xcb_pixmap_t pixmap, const xcb_get_geometry_reply_t& size,
                QCryptographicHash& hash) {
  constexpr int kBand = 64;
  const std::uint32_t planes =
      size.depth >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << size.depth) - 1;
  for (int y = 0; y < size.height; y += kBand) {
    const auto rows = static_cast<std::uint16_t>(std::min(kBand, size.height - y));
    const auto image = Own(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0,
                                          static_cast<std::int16_t>(y), size.width, rows, planes),
                            nullptr));
    if (!image) return false;
    hash.addData(
        QByteArrayView(xcb_get_image_data(image.get()), xcb_get_image_data_length(image.get())));
  }
  return true;
}

}  // namespace

std::string RootPictureFingerprint(const std::string& display) {
  if (display.empty()) return {};
  int number = 0;
  const Connection c(xcb_connect(display.c_str(), &number));
  if (!c || xcb_connection_has_error(c.get())) return {};
  const xcb_screen_t* screen = ScreenNumber(c.get(), number);
  if (!screen) return {};
  std::optional<xcb_pixmap_t> pixmap = PixmapProperty(c.get(), screen->root, "_XROOTPMAP_ID");
  if (!pixmap) pixmap = PixmapProperty(c.get(), screen->root, "ESETROOT_PMAP_ID");
  if (!pixmap || *pixmap == XCB_NONE) return {};
  const auto size =
      Own(xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), *pixmap), nullptr));
  if (!size || size->width == 0 || size->height == 0) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const std::string head = std::to_string(size->width) + "x" + std::to_string(size->height) + "x" +
                           std::to_string(size->depth) + "\n";
  hash.addData(QByteArrayView(head.data(), static_cast<qsizetype>(head.size())));
  if (!HashPixels(c.get(), *pixmap, *size, hash)) return {};
  return hash.result().toHex().toStdString();
}

}  // namespace morvi
