#ifndef f3d_scene_h
#define f3d_scene_h

#include "animation.h"
#include "exception.h"
#include "types.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace f3d
{
class mesh_view;

/**
 * Whether a file can be read, judged from its name and content (scene::supports).
 */
enum class file_availability : unsigned char
{
  SUPPORTED = 0,
  UNSUPPORTED_EXTENSION = 1,
  UNSUPPORTED_CONTENT = 2,
};

/**
 * The scene of an engine: files and meshes added to it, lights, node tree.
 */
class scene
{
public:
  struct load_failure_exception : public exception
  {
    explicit load_failure_exception(const std::string& what = "")
      : exception(what)
    {
    }
  };

  struct light_exception : public exception
  {
    explicit light_exception(const std::string& what = "")
      : exception(what)
    {
    }
  };

  struct node_exception : public exception
  {
    explicit node_exception(const std::string& what = "")
      : exception(what)
    {
    }
  };

  virtual scene& add(const std::filesystem::path& filePath) = 0;
  virtual scene& add(const std::vector<std::filesystem::path>& filePath) = 0;
  virtual scene& add(const std::vector<std::string>& filePathStrings) = 0;
  virtual scene& add(const mesh_t& mesh) = 0;
  virtual scene& add(std::shared_ptr<mesh_view> meshView) = 0;
  virtual scene& add(const std::byte* buffer, std::size_t size) = 0;
  virtual scene& clear() = 0;
  [[nodiscard]] virtual std::vector<std::filesystem::path> getAddedFiles() const = 0;
  virtual int addLight(const light_state_t& lightState) const = 0;
  [[nodiscard]] virtual int getLightCount() const = 0;
  [[nodiscard]] virtual light_state_t getLight(int index) const = 0;
  virtual scene& updateLight(int index, const light_state_t& lightState) = 0;
  virtual scene& removeLight(int index) = 0;
  virtual scene& removeAllLights() = 0;
  [[nodiscard]] virtual std::vector<node_state_t> getSceneHierarchy() const = 0;
  virtual scene& setNodeVisibility(int nodeId, bool visible) = 0;
  [[nodiscard]] virtual scene_info_t getSceneInfo() const = 0;
  [[nodiscard]] virtual file_availability supports(const std::filesystem::path& filePath) = 0;
  [[nodiscard]] virtual animation& getAnimation() = 0;

protected:
  scene() = default;
  virtual ~scene() = default;
  scene(const scene& opt) = delete;
  scene(scene&& opt) = delete;
  scene& operator=(const scene& opt) = delete;
  scene& operator=(scene&& opt) = delete;
};
}

#endif
