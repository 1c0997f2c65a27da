#ifndef f3d_image_h
#define f3d_image_h

#include "exception.h"

#include <string>
#include <vector>

namespace f3d
{
/**
 * An image in memory, as rendered by a window.
 */
class image
{
public:
  enum class SaveFormat : unsigned char
  {
    PNG,
    JPG,
    TIF,
    BMP
  };

  image();
  ~image();
  image(const image& img);
  image& operator=(const image& img) noexcept;
  image(image&& img) noexcept;
  image& operator=(image&& img) noexcept;

  [[nodiscard]] unsigned int getWidth() const;
  [[nodiscard]] unsigned int getHeight() const;
  [[nodiscard]] unsigned int getChannelCount() const;

  /**
   * Encode the image into a buffer (PNG keeps the alpha channel).
   */
  [[nodiscard]] std::vector<unsigned char> saveBuffer(SaveFormat format = SaveFormat::PNG) const;

  struct write_exception : public exception
  {
    explicit write_exception(const std::string& what = "");
  };

private:
  class internals;
  internals* Internals;
};
}

#endif
