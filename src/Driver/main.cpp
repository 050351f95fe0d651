// Program entry of veskflux.
int main() { return 0; }
