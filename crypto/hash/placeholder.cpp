// Filled by the hash, AES and secure-random sources of this folder.
