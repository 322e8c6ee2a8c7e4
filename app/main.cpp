#include "app/config.h"
#include "store/library.h"

int main() {
    tessel::InitConfig();
    tessel::InitDB();
    return 0;
}
