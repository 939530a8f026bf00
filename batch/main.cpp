#include "BatchProgram.h"

int main(int argc, char** argv)
{
    return zirpax::batch::BatchMain(argc, argv);
}
