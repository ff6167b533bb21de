// The script run entry's working list, kept by each thread from run to run.
#ifndef HOST_RUN_ENTRY_H
#define HOST_RUN_ENTRY_H

// Frees the calling thread's list of output texts, at the thread's or the module's end.
void releaseOutputTexts();

#endif
