// Filled by the serial-port and device-protocol sources of this folder.
