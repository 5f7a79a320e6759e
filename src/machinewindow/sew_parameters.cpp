#include "machinewindow/sew_parameters.h"

namespace farnolia {

SewSettings SewParameters;

}  // namespace farnolia
