// The FTP peer of the backup media tests, shared with these tests.
#include "../backup/ftp_peer.cpp"
