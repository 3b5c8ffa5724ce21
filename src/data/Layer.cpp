// Layer placeholder until its first class lands.
