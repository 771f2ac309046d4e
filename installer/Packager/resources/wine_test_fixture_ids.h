// Ids of the raw-data fixtures in the Wine test program, read by its resource script and by the
// extraction tests alike.
#ifndef WINE_TEST_FIXTURE_IDS_H
#define WINE_TEST_FIXTURE_IDS_H

#define IDR_LONG_FIXTURE 7001   // the longer fixture
#define IDR_SHORT_FIXTURE 7002  // the shorter one, to overwrite the longer
#define IDR_EMPTY_FIXTURE 7003  // no bytes at all: an empty payload file
#define IDR_NO_SUCH_FIXTURE 7999  // an id no resource has

#endif
