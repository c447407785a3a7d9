// Little-endian fields of the protocol's datagrams, read and written at
// byte offsets.
#pragma once
#include <cstdint>

// Builds and splits integers byte by byte with shifts, so neither the host's byte order nor the
// pointer's alignment matters: 0x12345678 is stored as 78 56 34 12, and wire_u32 gives back the
// same value.
inline void wire_put_u32(unsigned char* at, uint32_t value)
{
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
    at[2] = (unsigned char)(value >> 16);
    at[3] = (unsigned char)(value >> 24);
}

inline uint32_t wire_u32(const unsigned char* at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

inline int32_t wire_i32(const unsigned char* at)
{
    return (int32_t)wire_u32(at);
}

inline uint16_t wire_u16(const unsigned char* at)
{
    return (uint16_t)(at[0] | at[1] << 8);
}
