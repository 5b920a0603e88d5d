// Filled by the big-integer and elliptic-curve sources of this folder.
