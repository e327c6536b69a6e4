// Program entry of the game (replaced as the game grows).
int main() { return 0; }
