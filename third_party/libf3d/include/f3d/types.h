#ifndef f3d_types_h
#define f3d_types_h

#include <array>
#include <cstdint>
#include <string>

namespace f3d
{
/**
 * A point in 3D space.
 */
struct point3_t : std::array<double, 3>
{
  point3_t() = default;
  point3_t(double x, double y, double z)
    : std::array<double, 3>{ x, y, z }
  {
  }
};

/**
 * A vector in 3D space.
 */
struct vector3_t : std::array<double, 3>
{
  vector3_t() = default;
  vector3_t(double x, double y, double z)
    : std::array<double, 3>{ x, y, z }
  {
  }
};

/**
 * An angle in degrees.
 */
using angle_deg_t = double;

/**
 * A fixed number of doubles.
 */
template<unsigned int N>
class double_array_t
{
public:
  double_array_t() = default;
  double operator[](std::size_t i) const { return this->Array[i]; }
  double& operator[](std::size_t i) { return this->Array[i]; }
  const double* data() const { return this->Array.data(); }

protected:
  std::array<double, N> Array{};
};

/**
 * A direction given by three components.
 */
class direction_t : public double_array_t<3>
{
public:
  direction_t() = default;
  direction_t(double x, double y, double z) { this->Array = { x, y, z }; }
  double x() const { return this->Array[0]; }
  double y() const { return this->Array[1]; }
  double z() const { return this->Array[2]; }
};

/**
 * An RGB colour, components from 0 to 1.
 */
class color_t : public double_array_t<3>
{
public:
  color_t() = default;
  color_t(double r, double g, double b) { this->Array = { r, g, b }; }
  double r() const { return this->Array[0]; }
  double g() const { return this->Array[1]; }
  double b() const { return this->Array[2]; }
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

struct mesh_t;
struct light_state_t;
struct scene_info_t;
}

#endif
