// The seal key of the tests, in the environment of every run they make.
#ifndef VELMORA_TESTS_SUPPORT_TESTKEY_H
#define VELMORA_TESTS_SUPPORT_TESTKEY_H

const char kKey[] = "TestKey12345678";

#endif
