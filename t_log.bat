big-1.log
trimer.dat
           1
   1.0000000000000000     
big.alm
