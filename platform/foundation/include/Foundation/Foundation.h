#ifndef FOUNDATION_FOUNDATION_H_
#define FOUNDATION_FOUNDATION_H_

#include "Foundation/Bundle.h"
#include "Foundation/Data.h"
#include "Foundation/Log.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/PathUtilities.h"
#include "Foundation/ProcessInfo.h"
#include "Foundation/RunLoop.h"
#include "Foundation/StringEncoding.h"
#include "Foundation/URLConnection.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/Value.h"

#endif
