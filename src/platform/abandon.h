// The exception that abandons the running command: thrown after its reason has been shown, it
// unwinds to the command dispatcher, which returns to the message loop with the program's state
// intact. The numerics derive their failure report from it.
#pragma once

#include <stdexcept>

namespace plat {

class CommandAbandoned : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace plat
