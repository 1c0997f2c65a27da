#ifndef f3d_log_h
#define f3d_log_h

#include <functional>
#include <sstream>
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

  /**
   * Log a message made of the arguments at the given level.
   */
  template<typename... Args>
  static void print(VerboseLevel level, Args... args)
  {
    std::stringstream ss;
    (ss << ... << args);
    log::printInternal(level, ss.str());
  }

  log() = delete;

protected:
  static void printInternal(VerboseLevel level, const std::string& msg);
};
}

#endif
