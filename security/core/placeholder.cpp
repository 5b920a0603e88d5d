// Filled by the password, scrambler and key-file sources of this folder.
