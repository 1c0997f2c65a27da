#ifndef f3d_types_h
#define f3d_types_h

#include "exception.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace f3d
{
struct type_construction_exception : public exception
{
  explicit type_construction_exception(const std::string& what = "")
    : exception(what)
  {
  }
};

struct type_access_exception : public exception
{
  explicit type_access_exception(const std::string& what = "")
    : exception(what)
  {
  }
};

/**
 * A point in 3D space: an aggregate, built with braces (point3_t{ x, y, z }).
 */
struct point3_t : std::array<double, 3>
{
};

/**
 * A vector in 3D space: an aggregate, built with braces (vector3_t{ x, y, z }).
 */
struct vector3_t : std::array<double, 3>
{
};

/**
 * An angle in degrees.
 */
using angle_deg_t = double;

/**
 * A fixed number of doubles; an index out of range throws.
 */
template<unsigned int N>
class double_array_t
{
public:
  double_array_t() = default;
  explicit double_array_t(const std::vector<double>& vec)
  {
    if (vec.size() != N)
    {
      throw type_construction_exception("Provided vector does not have the right size");
    }
    std::copy_n(vec.begin(), N, this->Array.begin());
  }
  double_array_t(const std::initializer_list<double>& list)
  {
    if (list.size() != N)
    {
      throw type_construction_exception("Provided list does not have the right size");
    }
    std::copy_n(list.begin(), N, this->Array.begin());
  }
  [[nodiscard]] operator std::vector<double>() const
  {
    return std::vector<double>(this->Array.begin(), this->Array.end());
  }
  [[nodiscard]] bool operator==(const double_array_t& other) const { return this->Array == other.Array; }
  [[nodiscard]] bool operator!=(const double_array_t& other) const { return this->Array != other.Array; }
  [[nodiscard]] double operator[](std::size_t i) const { return this->Array[checked(i)]; }
  [[nodiscard]] double& operator[](std::size_t i) { return this->Array[checked(i)]; }
  [[nodiscard]] const double* data() const { return this->Array.data(); }
  operator std::array<double, N>() const { return this->Array; }

protected:
  std::array<double, N> Array{ 0 };

private:
  static std::size_t checked(std::size_t i)
  {
    if (i >= N)
    {
      throw type_access_exception("Incorrect index");
    }
    return i;
  }
};

/**
 * A direction given by three components.
 */
class direction_t : public double_array_t<3>
{
public:
  direction_t() = default;
  explicit direction_t(const std::vector<double>& vec)
    : double_array_t(vec)
  {
  }
  direction_t(const std::initializer_list<double>& list)
    : double_array_t(list)
  {
  }
  direction_t(double x, double y, double z) { this->Array = { x, y, z }; }
  [[nodiscard]] double x() const { return this->Array[0]; }
  [[nodiscard]] double y() const { return this->Array[1]; }
  [[nodiscard]] double z() const { return this->Array[2]; }
  [[nodiscard]] operator vector3_t() const { return vector3_t{ this->Array }; }
};

/**
 * An RGB colour, components from 0 to 1.
 */
class color_t : public double_array_t<3>
{
public:
  color_t() = default;
  explicit color_t(const std::vector<double>& vec)
    : double_array_t(vec)
  {
  }
  color_t(const std::initializer_list<double>& list)
    : double_array_t(list)
  {
  }
  color_t(double r, double g, double b) { this->Array = { r, g, b }; }
  [[nodiscard]] double r() const { return this->Array[0]; }
  [[nodiscard]] double g() const { return this->Array[1]; }
  [[nodiscard]] double b() const { return this->Array[2]; }
};

/**
 * One node of the scene hierarchy. Parents come before their children.
 */
struct node_state_t
{
  int id = -1;
  int parentId = -1;
  int level = 0;
  std::string label;
  bool visible = true;
  bool hasChildren = false;
  bool collapsed = false;
};

/**
 * What the scene holds: files, actors, and their points and cells in all.
 */
struct scene_info_t
{
  int numberOfFiles = 0;
  int numberOfActors = 0;
  std::int64_t numberOfPoints = 0;
  std::int64_t numberOfCells = 0;

  [[nodiscard]] bool operator==(const scene_info_t& other) const
  {
    return this->numberOfFiles == other.numberOfFiles &&
      this->numberOfActors == other.numberOfActors &&
      this->numberOfPoints == other.numberOfPoints && this->numberOfCells == other.numberOfCells;
  }
};

struct mesh_t;
struct light_state_t;
}

#endif
