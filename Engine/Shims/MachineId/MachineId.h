// MachineId: the serial numbers that identify this machine's board and
// product, as the firmware tables list them.
//
// Reads "board_serial" and "product_serial" in the firmware-table folder
// (/sys/class/dmi/id/ unless a test names another); each text loses its
// trailing line end. A file that cannot be read (often: not readable by
// ordinary users) or that is empty gives no serial.
// Threads: any thread.
#pragma once

#include <string>
#include <vector>

// The serials that could be read, board first; empty when none.
std::vector<std::string> MachineIdReadSerials(const std::string& folder = "/sys/class/dmi/id/");
