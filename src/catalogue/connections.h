// The historian client library's process-wide start and end.
#ifndef CATALOGUE_CONNECTIONS_H
#define CATALOGUE_CONNECTIONS_H

extern "C" {
void InitDataSourceConnections(void);
void CloseDataSourceConnections(void);
}

#endif
