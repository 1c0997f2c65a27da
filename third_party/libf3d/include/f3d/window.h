#ifndef f3d_window_h
#define f3d_window_h

#include "camera.h"
#include "image.h"
#include "types.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

namespace f3d
{
class video_frame;

/**
 * The window an engine renders into.
 */
class window
{
public:
  enum class Type : unsigned char
  {
    NONE,
    EXTERNAL,
    GLX,
    WGL,
    COCOA,
    EGL,
    OSMESA,
    WASM,
    UNKNOWN
  };

  [[nodiscard]] virtual Type getType() = 0;
  [[nodiscard]] virtual bool isOffscreen() = 0;
  [[nodiscard]] virtual double getDPIScale() = 0;
  [[nodiscard]] virtual camera& getCamera() = 0;
  /**
   * Render one frame into the framebuffer bound at call time.
   */
  virtual bool render() = 0;
  [[nodiscard]] virtual image renderToImage(bool noBackground = false) = 0;
  // Not called by the plugin; declared to keep the slot order.
  [[nodiscard]] virtual std::shared_ptr<video_frame> getVideoFrame() = 0;
  virtual window& setSize(int width, int height) = 0;
  [[nodiscard]] virtual std::pair<int, int> getSize() const = 0;
  [[nodiscard]] virtual int getWidth() const = 0;
  [[nodiscard]] virtual int getHeight() const = 0;
  virtual window& setPosition(int x, int y) = 0;
  [[nodiscard]] virtual std::pair<int, int> getPosition() const = 0;
  [[nodiscard]] virtual int getLeft() const = 0;
  [[nodiscard]] virtual int getTop() const = 0;
  virtual window& setIcon(const unsigned char* icon, std::size_t iconSize) = 0;
  virtual window& setWindowName(std::string_view windowName) = 0;
  [[nodiscard]] virtual point3_t getWorldFromDisplay(const point3_t& displayPoint) const = 0;
  [[nodiscard]] virtual point3_t getDisplayFromWorld(const point3_t& worldPoint) const = 0;
  virtual window& setUseHDRICache(bool use) = 0;

protected:
  window() = default;
  virtual ~window() = default;
  window(const window& opt) = delete;
  window(window&& opt) = delete;
  window& operator=(const window& opt) = delete;
  window& operator=(window&& opt) = delete;
};
}

#endif
