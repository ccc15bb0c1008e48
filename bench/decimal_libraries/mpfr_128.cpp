// MPFR at 128 bits, from and to 34 decimal digits: what a decimal function built on it costs.
#include <mpfr.h>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
// Builds 2000 decimal strings from a fixed seed, then times each function over all of them,
// parsing the text and writing 34 digits back inside the clock. x and r are allocated once and
// reused throughout.
int main(){
  std::mt19937_64 g(1);
  std::vector<std::string> xs;
  // The second part always has 16 digits, so no padding is needed; at most 34 digits with E-32
  // stay below 100.
  for(int i=0;i<2000;++i){ xs.push_back(std::to_string(g()%1000000000000000000ULL)+std::to_string(1000000000000000ULL+g()%9000000000000000ULL)+"E-32"); }
  mpfr_t x,r; mpfr_init2(x,128); mpfr_init2(r,128);
  const char* names[]={"exp","log","sin","tan","asin","atan","pow","gamma"};
  for(int k=0;k<8;++k){
    char out[64]; mpfr_exp_t e;
    auto t0=std::chrono::steady_clock::now();
    for(auto& s: xs){
      mpfr_set_str(x, s.c_str(), 10, MPFR_RNDN);
      switch(k){case 0: mpfr_exp(r,x,MPFR_RNDN);break; case 1: mpfr_log(r,x,MPFR_RNDN);break; case 2: mpfr_sin(r,x,MPFR_RNDN);break; case 3: mpfr_tan(r,x,MPFR_RNDN);break;
      // Dividing by 100 brings x below 1, inside asin's domain.
      case 4: mpfr_div_ui(x,x,100,MPFR_RNDN); mpfr_asin(r,x,MPFR_RNDN);break; case 5: mpfr_atan(r,x,MPFR_RNDN);break; case 6: mpfr_pow(r,x,x,MPFR_RNDN);break; case 7: mpfr_gamma(r,x,MPFR_RNDN);break;}
      mpfr_get_str(out,&e,10,34,r,MPFR_RNDN);
    }
    auto t1=std::chrono::steady_clock::now();
    printf("%s %.0f ns\n", names[k], std::chrono::duration<double,std::nano>(t1-t0).count()/xs.size());
  }
}
