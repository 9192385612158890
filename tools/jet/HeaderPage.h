#pragma once
// Page 0, the database definition page of a JET 4 file:
//   0x00  00 01 00 00            0x04  "Standard Jet DB" and a zero byte
//   0x14  format version, 1 = JET 4
//   0x18  128 bytes scrambled with RC4 under the fixed key C7 DA 39 6B; in the
//         clear they hold 0x3C code page (1252), 0x3E database key (0: pages
//         not encrypted), 0x42 password (none), 0x6E sort order (0x0409, General),
//         0x72 creation date.

#include <cstdint>
#include <string>

namespace jet {

// What the header can say about protection: a database password (JET 4 keeps
// it as UCS-2, xored with the creation date's day number) and the database
// key under which every page after the first is RC4-encrypted.
struct HeaderProtection {
    std::string password;  // ASCII, at most 20 characters; empty: none
    std::uint32_t databaseKey = 0;
};

// The format version at 0x14: 1 JET 4 (Access 2000 to 2003); from 2 on the
// ACE formats, named "Standard ACE DB": 2 Access 2007, 3 Access 2010, 5
// Access 2016, 6 Access 2019. The pages are the same.
void writeHeaderPage(std::uint8_t* page, const HeaderProtection& protection = {},
                     std::uint32_t version = 1);

// Encrypts page `number` (not 0) in place under the database key, as JET 4 does.
void encryptPage(std::uint8_t* page, std::size_t size, std::uint32_t number,
                 std::uint32_t databaseKey);

}  // namespace jet
