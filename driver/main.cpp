#include "common/failure.h"
#include "driver/program.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    const quorvel::platform::Arguments arguments = quorvel::platform::prepare_process(argc, argv);
    quorvel::end_process(quorvel::run_program(arguments.count, arguments.values));
}
