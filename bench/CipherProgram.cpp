// What the seal's library costs a process before main: an empty program,
// built like the inspector, that keys Crypto++'s RC2 as the seal does and
// encrypts one block. Crypto++'s static archive sets itself up before main
// wherever its key interface is linked; --version is timed against this
// program too, to tell that part from the inspector's own.
#include <cryptopp/rc2.h>

#include <iostream>

int main() {
  // A key of zeros: any key does, and no deployment's is used here.
  const unsigned char key[16] = {};
  CryptoPP::RC2Encryption cipher(key, sizeof key, 1024);
  unsigned char block[8] = {};
  cipher.ProcessBlock(block);
  return block[0] == 0 && block[1] == 0 && block[2] == 0 ? 1 : 0;
}
