#pragma once

#include "support/desktop_recorder.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
