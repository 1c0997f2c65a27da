#ifndef f3d_log_h
#define f3d_log_h

#include <functional>
#include <string>

namespace f3d
{
/**
 * The library's log: level filter, colouring and forwarding to a callback.
 */
class log
{
public:
  enum class VerboseLevel : unsigned char
  {
    DEBUG = 0,
    INFO,
    WARN,
    ERROR,
    QUIET
  };

  using forward_fn_t = std::function<void(VerboseLevel, const std::string&)>;

  static void setVerboseLevel(VerboseLevel level, bool forceStdErr = false);
  static VerboseLevel getVerboseLevel();
  static void setUseColoring(bool use);
  static void forward(const forward_fn_t& callback);

  log() = delete;
};
}

#endif
