// The copier header: the 512 bytes that copiers put in front of a SNES
// game, which a headerless ROM lacks. The one size both programs move by.
#ifndef COPIER_H
#define COPIER_H

#include <cstdint>

const uint32_t header_size = 0x200;

#endif
