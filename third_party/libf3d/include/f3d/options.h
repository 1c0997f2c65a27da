#ifndef f3d_options_h
#define f3d_options_h

#include "exception.h"
#include "types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace f3d
{
using option_variant_t =
  std::variant<bool, int, double, std::string, std::vector<double>, std::vector<int>>;

/**
 * The options of an engine, read and written by their dotted names.
 *
 * Only the by-name interface is declared here. The object is always reached
 * through engine::getOptions(). The library's class holds the generated typed
 * fields, whose layout is not declared here, so its public constructors,
 * copies and destructor are deleted in this declaration: an object made by
 * the caller would have the wrong size.
 */
class options
{
public:
  enum class option_type : std::uint8_t
  {
    BOOL,
    INT,
    DOUBLE,
    RATIO,
    STRING,
    PATH,
    COLOR,
    DIRECTION,
    COLORMAP,
    TRANSFORM2D,
    DOUBLE_VECTOR,
    INT_VECTOR
  };

  /**
   * Domain of an index option; for "scene.camera.index" max is the number of
   * scene cameras.
   */
  struct DomainIndex
  {
    std::optional<unsigned int> max;
  };

  options& set(std::string_view name, const option_variant_t& value);
  [[nodiscard]] option_variant_t get(std::string_view name) const;
  options& setAsString(std::string_view name, const std::string& str);
  [[nodiscard]] std::string getAsString(std::string_view name) const;
  [[nodiscard]] option_type getType(std::string_view name) const;
  [[nodiscard]] bool hasValue(std::string_view name) const;
  [[nodiscard]] bool isOptional(std::string_view name) const;
  options& removeValue(std::string_view name);
  options& toggle(std::string_view name);
  options& cycle(std::string_view name);
  options& reset(std::string_view name);
  [[nodiscard]] DomainIndex getIndexDomain(std::string_view name) const;
  [[nodiscard]] std::vector<std::string> getNames() const;
  [[nodiscard]] static std::vector<std::string> getAllNames();

  template<typename T>
  [[nodiscard]] static T parse(const std::string& str);

  struct parsing_exception : public exception
  {
    explicit parsing_exception(const std::string& what = "");
  };
  struct inexistent_exception : public exception
  {
    explicit inexistent_exception(const std::string& what = "");
  };
  struct no_value_exception : public exception
  {
    explicit no_value_exception(const std::string& what = "");
  };
  struct incompatible_exception : public exception
  {
    explicit incompatible_exception(const std::string& what = "");
  };

  options() = delete;
  ~options() = delete;
  options(const options&) = delete;
  options& operator=(const options&) = delete;
};
}

#endif
