/*
 * Defines the settings objects shared program-wide, both starting from SewSettings' defaults.
 */
#include "machinewindow/sew_parameters.h"

namespace farnolia {

SewSettings SewParameters;
SewSettings previewStitchCounter;

}  // namespace farnolia
