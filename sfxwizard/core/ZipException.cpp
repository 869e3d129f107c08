/*
 * Raises a CZipException from the reason and the text.
 */
#include "ZipException.h"

void ThrowZipException(CZipException::Reason reason, const char* pszText) {
    throw CZipException(reason, pszText);
}
