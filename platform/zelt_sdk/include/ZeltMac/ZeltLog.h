#ifndef ZELTMAC_ZELT_LOG_H_
#define ZELTMAC_ZELT_LOG_H_

// Writes one line to the SDK's log file (ZeltEngineKit::setLogFile); lines
// written before a file is set are dropped. Any thread.
void ZeltLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
