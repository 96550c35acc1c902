// The one ExtractState of the process. Constant-initialised: the stub has no
// runtime that could run a constructor.
#include "state.h"

ExtractState State;
