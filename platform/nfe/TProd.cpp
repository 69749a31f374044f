/*
 * The CFOP setter stores the text unchanged; the reader trims it first.
 */
#include "TProd.h"

void TProd::setCFOP(const QString& cfop) { cfop_ = cfop; }
