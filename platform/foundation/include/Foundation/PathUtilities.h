#ifndef FOUNDATION_PATH_UTILITIES_H_
#define FOUNDATION_PATH_UTILITIES_H_

#include <string>
#include <vector>

namespace ns {

enum SearchPathDirectory { LibraryDirectory };
enum SearchPathDomainMask { UserDomainMask };

// The folders of that kind in that domain, most important first: the
// user's Library folder is "Library" in the home folder. Any thread.
std::vector<std::string> SearchPathForDirectoriesInDomains(SearchPathDirectory directory,
                                                           SearchPathDomainMask domainMask, bool expandTilde);

// The user's home folder: $HOME when set and not empty, else the password
// database's entry for the user, else "/". Any thread.
std::string HomeDirectory();

}  // namespace ns

#endif
