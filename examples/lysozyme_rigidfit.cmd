lysozyme_rigid.log
1
1
1 1
lysozyme_saxs.dat
1
1.0
lysozyme00.alm
0
0
0
0
0
0
F
