#include "driver/program.h"

int main(int argc, char** argv)
{
    return quorvel::run_program(argc, argv);
}
