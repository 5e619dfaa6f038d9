#pragma once
// Named moments at which a test stops a program to kill it there, as a power cut or the task
// manager would at that moment (between opening a file and writing it, after moving a file
// aside). Nothing happens unless the environment variable ZEL_STOP_AT names the point: the
// process then stops itself (SIGSTOP, every thread) the first time one of its threads reaches
// it. The test sees it stopped (waitpid with WUNTRACED), and kills it or lets it go on (SIGCONT).
namespace ZEL::os {

void StopPoint(const char* name);

}  // namespace ZEL::os
