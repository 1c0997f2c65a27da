#ifndef f3d_engine_h
#define f3d_engine_h

#include "context.h"
#include "exception.h"
#include "options.h"
#include "scene.h"
#include "window.h"

#include <map>
#include <string>
#include <vector>

namespace f3d
{
/**
 * The class that owns a window, a scene and its options.
 */
class engine
{
public:
  [[nodiscard]] static engine create(bool offscreen = false);
  /**
   * No window and no OpenGL: enough to judge files.
   */
  [[nodiscard]] static engine createNone();
  /**
   * An offscreen window rendered through EGL: needs no display server.
   */
  [[nodiscard]] static engine createEGL();
  /**
   * Renders into the OpenGL context current at render time.
   */
  [[nodiscard]] static engine createExternal(const context::function& getProcAddress);

  ~engine();
  engine(const engine& other) = delete;
  engine(engine&& other) noexcept;
  engine& operator=(const engine& other) = delete;
  engine& operator=(engine&& other) noexcept;

  [[nodiscard]] options& getOptions();
  [[nodiscard]] window& getWindow();
  [[nodiscard]] scene& getScene();

  /**
   * Load the reader plugins found beside the library.
   */
  static void autoloadPlugins();

  struct libInformation
  {
    std::string Version;
    std::string VersionFull;
    std::string BuildDate;
    std::string BuildSystem;
    std::string Compiler;
    std::map<std::string, bool> Modules;
    std::string VTKVersion;
    std::vector<std::string> Copyrights;
    std::string License;
  };
  [[nodiscard]] static libInformation getLibInfo();

  /**
   * One reader of the loaded plugins, with the file extensions it reads.
   */
  struct readerInformation
  {
    std::string Name;
    std::string Description;
    std::vector<std::string> Extensions;
    std::vector<std::string> MimeTypes;
    std::string PluginName;
    bool HasSceneReader = false;
    bool HasGeometryReader = false;
    bool SupportsStream = false;
  };
  [[nodiscard]] static std::vector<readerInformation> getReadersInfo();

  struct no_window_exception : public exception
  {
    explicit no_window_exception(const std::string& what = "");
  };
  struct plugin_exception : public exception
  {
    explicit plugin_exception(const std::string& what = "");
  };

private:
  class internals;
  internals* Internals;
};
}

#endif
