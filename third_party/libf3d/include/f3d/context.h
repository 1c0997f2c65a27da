#ifndef f3d_context_h
#define f3d_context_h

#include <functional>

namespace f3d
{
/**
 * OpenGL function lookup handed to engine::createExternal: turns a function
 * name into its address. Only the types are declared here.
 */
class context
{
public:
  using fptr = void (*)();
  using function = std::function<fptr(const char*)>;
};
}

#endif
