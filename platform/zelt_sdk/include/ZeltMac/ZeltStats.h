#ifndef ZELTMAC_ZELT_STATS_H_
#define ZELTMAC_ZELT_STATS_H_

// The engine's statistics report: processor use in percent. Immutable.
class ZeltStats {
 public:
  ZeltStats(double cpuAppUsage, double cpuTotalUsage) : cpuAppUsage_(cpuAppUsage), cpuTotalUsage_(cpuTotalUsage) {}

  double cpuAppUsage() const { return cpuAppUsage_; }
  double cpuTotalUsage() const { return cpuTotalUsage_; }

 private:
  double cpuAppUsage_;
  double cpuTotalUsage_;
};

#endif
