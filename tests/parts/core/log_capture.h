// The parts tests' name for the shared log capture.
#pragma once

#include "support/log_capture.h"

namespace partstest {

using testsupport::CLogCapture;

}  // namespace partstest
