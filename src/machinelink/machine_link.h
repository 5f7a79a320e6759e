#pragma once

// Hands the machine link to the rest of the program: the start-up and shutdown steps, the
// about box's board query and the main window's Reconnect.

namespace farnolia {

// Installs the link's steps into the start-up (machineLinkSteps) and the about box.
void installMachineLink();

// Tools > Reconnect: closes and reopens the boards without the disconnection message.
void reconnectFromMenu();

}  // namespace farnolia
